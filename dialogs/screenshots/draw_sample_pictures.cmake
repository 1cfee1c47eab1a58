# Draws the small sample pictures that the screenshot program and the tests put into the dialogs.
# Usage: cmake -DCONVERT=<ImageMagick convert> -DOUT=<folder> -P draw_sample_pictures.cmake

function(draw name)
    execute_process(COMMAND "${CONVERT}" ${ARGN} "${OUT}/${name}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "convert failed for ${name}")
    endif()
endfunction()

# Arrows of the export dialog's "Setting" button.
draw(arrow_up.png -size 16x16 xc:none -fill "#dddddd" -draw "polygon 3,11 13,11 8,5")
draw(arrow_down.png -size 16x16 xc:none -fill "#dddddd" -draw "polygon 3,5 13,5 8,11")

# Hint badge: a blue disc with an "i".
draw(hover.png -size 24x24 xc:none -fill "#2d8cf0" -draw "circle 12,12 12,1"
     -fill white -draw "rectangle 10,10 14,19" -draw "circle 12,6 12,4")

# Tip sign: an amber rounded panel with a "!".
draw(tips.png -size 40x24 xc:none -fill "#f0a020" -draw "roundrectangle 8,1 31,22 5,5"
     -fill white -draw "rectangle 18,4 21,14" -draw "rectangle 18,17 21,20")

# Update badges: a red dot and a green arrow.
draw(update.png -size 8x8 xc:none -fill "#e53935" -draw "circle 4,4 4,0")
draw(update_arrow.png -size 14x14 xc:none -fill "#43a047" -draw "polygon 7,1 13,7 9,7 9,13 5,13 5,7 1,7")

# Coordinate illustration: two axis crosses on a grid, the second turned by a quarter.
draw(coordinates.png -size 412x196 "xc:#2b2b2b" -stroke "#3a3a3a"
     -draw "path 'M 0,49 L 412,49 M 0,98 L 412,98 M 0,147 L 412,147'"
     -draw "path 'M 103,0 L 103,196 M 206,0 L 206,196 M 309,0 L 309,196'"
     -strokewidth 4 -stroke "#e53935" -draw "line 60,150 160,150" -draw "line 260,150 260,50"
     -stroke "#43a047" -draw "line 60,150 60,50" -draw "line 260,150 360,150"
     -stroke none -fill "#bbbbbb" -draw "circle 60,150 60,144" -draw "circle 260,150 260,144")

# Grouping example: a group box holding two nested groups of objects.
draw(group_example.png -size 600x380 "xc:#f4f4f4" -fill none -strokewidth 3
     -stroke "#2d8cf0" -draw "roundrectangle 20,20 580,360 12,12"
     -stroke "#f0a020" -draw "roundrectangle 50,80 290,330 10,10" -draw "roundrectangle 310,80 550,330 10,10"
     -stroke none -fill "#7e57c2" -draw "rectangle 80,120 170,210" -draw "circle 225,265 225,225"
     -fill "#26a69a" -draw "polygon 430,110 510,230 350,230" -draw "rectangle 350,255 510,300"
     -fill "#2d8cf0" -draw "rectangle 20,20 180,50")

# Background of the update dialog: a dark blue gradient with soft rings.
draw(update_bk.png -size 401x200 "gradient:#1d3557-#3f7cac" -fill none -strokewidth 10
     -stroke "#ffffff22" -draw "circle 330,70 330,10" -stroke "#ffffff16" -draw "circle 330,70 330,-30")
