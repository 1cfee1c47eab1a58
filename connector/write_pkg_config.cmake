# Runs at install time, after the install rules have set vexo_pc_*: writes VexoPlugin.pc for the prefix of this
# install. Relative folders are written below ${prefix}, so the file stays right when the prefix is overridden.
set(VEXO_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(VEXO_PC_VERSION "${vexo_pc_version}")
foreach(dir libdir includedir)
    string(TOUPPER "${dir}" upper)
    if(IS_ABSOLUTE "${vexo_pc_${dir}}")
        set(VEXO_PC_${upper} "${vexo_pc_${dir}}")
    else()
        set(VEXO_PC_${upper} "\${prefix}/${vexo_pc_${dir}}")
    endif()
endforeach()
configure_file("${vexo_pc_template}" "${vexo_pc_output}" @ONLY)
