# Compares the functions that the built connector library exports (its defined dynamic symbols) with the functions
# its header declares with VEXO_API: every declared function must be exported and nothing else may be, neither a
# helper of the library nor an instantiation of the standard library. Names are compared demangled and without
# their parameter lists; the consumer programs and the plug-in, which link the signatures, check the rest.
# Run with cmake -P and -DLIBRARY=<built libVexoPlugin> -DHEADER=<vexo_plugin.h> [-DSANITIZED=ON].

# --- what the header declares ------------------------------------------------------------------------------------
file(READ "${HEADER}" header)
string(REGEX REPLACE "//[^\n]*" "" header "${header}")
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" header "${header}")
string(REGEX REPLACE "#[^\n]*" "" header "${header}")
# Statements end at "@" from here on, so that CMake does not take their semicolons for list separators.
string(REPLACE ";" "@" header "${header}")

set(declared "")

# Free functions: VEXO_API, the result type, the name, then the parameter list.
string(REGEX MATCHALL "VEXO_API[^@{}()]*[ *&]+[A-Za-z_][A-Za-z0-9_]*[ \t\n]*\\(" free_functions "${header}")
foreach(declaration IN LISTS free_functions)
    string(REGEX REPLACE ".*[ *&]([A-Za-z_][A-Za-z0-9_]*)[ \t\n]*\\($" "\\1" name "${declaration}")
    list(APPEND declared "${name}")
endforeach()

# Exported classes: each member function declared without a body (a defaulted, deleted or inline member is not
# exported), qualified by the class name.
string(REGEX MATCHALL "(struct|class)[ \t\n]+VEXO_API[ \t\n]+[A-Za-z_][A-Za-z0-9_]*[^{@]*{[^}]*}" classes "${header}")
foreach(class IN LISTS classes)
    string(REGEX REPLACE "^(struct|class)[ \t\n]+VEXO_API[ \t\n]+([A-Za-z_][A-Za-z0-9_]*).*" "\\2" class_name "${class}")
    string(REGEX REPLACE "^[^{]*{(.*)}$" "\\1" body "${class}")
    string(REGEX REPLACE "(public|private|protected)[ \t\n]*:" "" body "${body}")
    string(REGEX MATCHALL "[^@]+" members "${body}")
    foreach(member IN LISTS members)
        if(NOT member MATCHES "\\(" OR member MATCHES "=[ \t\n]*(default|delete)" OR member MATCHES "{")
            continue()
        endif()
        string(REGEX REPLACE "^(.*[^A-Za-z0-9_])?(operator[^A-Za-z0-9_ \t\n(]+|~?[A-Za-z_][A-Za-z0-9_]*)[ \t\n]*\\(.*$"
                             "\\2" name "${member}")
        list(APPEND declared "${class_name}::${name}")
    endforeach()
endforeach()
list(REMOVE_DUPLICATES declared)
list(SORT declared)
list(LENGTH declared declared_count)
if(declared_count LESS 10)
    message(FATAL_ERROR "found only ${declared_count} declarations marked VEXO_API in ${HEADER}: ${declared}")
endif()

# --- what the library exports ------------------------------------------------------------------------------------
execute_process(COMMAND nm -D --defined-only -C "${LIBRARY}" RESULT_VARIABLE result OUTPUT_VARIABLE listing
                ERROR_VARIABLE error)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm -D --defined-only -C ${LIBRARY} failed: ${error}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(exported "")
foreach(line IN LISTS lines)
    # "address type name": the name without its parameter list.
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" symbol "${line}")
    string(REGEX REPLACE "\\(.*$" "" name "${symbol}")
    # An instrumented build may add the sanitizers' own definitions; they belong to the sanitizer, not to the
    # library's interface.
    if(SANITIZED AND name MATCHES "^(__asan|__ubsan|__lsan|__sanitizer|__odr_asan|___asan)")
        continue()
    endif()
    list(APPEND exported "${name}")
endforeach()
list(REMOVE_DUPLICATES exported)
list(SORT exported)

# --- compared ------------------------------------------------------------------------------------------------------
set(missing ${declared})
list(REMOVE_ITEM missing ${exported})
set(extra ${exported})
list(REMOVE_ITEM extra ${declared})
list(LENGTH extra extra_count)
if(missing OR extra)
    list(JOIN missing "\n  " missing_text)
    list(JOIN extra "\n  " extra_text)
    message(FATAL_ERROR "${LIBRARY} does not export exactly what ${HEADER} declares.\n"
                        "Declared but not exported:\n  ${missing_text}\n"
                        "Exported but not declared (${extra_count}):\n  ${extra_text}")
endif()
message(STATUS "${LIBRARY} exports exactly the ${declared_count} functions its header declares")
