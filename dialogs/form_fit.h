// Keeps the texts of a form whole in whatever font and language it is shown in.
#pragma once

class QWidget;

// Each time `form` is shown, every label, push button, check box and radio button whose text needs more room than
// its widget has grows to what the text needs: a widget in a layout gets a larger maximum, and the containers around
// it as much as their layouts then need, so the layouts can give it the room; a widget placed by hand is resized.
// Designed sizes stay the minimum, the form keeps its size, nothing ever shrinks, and where every text fits nothing
// changes.
void keepTextsWhole(QWidget* form);
