# The Unicode tables of the domain-name step, generated into the build folder from Debian's python3
# and python3-idna. One Debian release keeps the two at one Unicode version, which a Python of one's own
# (with another idna, or none) need not, so the system's interpreter runs the generator.
find_program(QUILLORY_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
execute_process(COMMAND ${QUILLORY_SYSTEM_PYTHON} -c "import idna.uts46data as d; print(d.__file__)"
                OUTPUT_VARIABLE idna_data_file OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE idna_found)
if(NOT idna_found EQUAL 0)
    message(FATAL_ERROR "the Unicode tables need the python3-idna package")
endif()

set(unicode_tables ${CMAKE_CURRENT_BINARY_DIR}/generated/unicode_tables.inc)
add_custom_command(OUTPUT ${unicode_tables}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
                   COMMAND ${QUILLORY_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/unicode_tables.py ${unicode_tables}
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/unicode_tables.py ${idna_data_file}
                   COMMENT "Generating the Unicode tables"
                   VERBATIM)
target_sources(quillory_url PRIVATE ${unicode_tables})
target_include_directories(quillory_url PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
