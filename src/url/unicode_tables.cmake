# The Unicode tables of the domain-name step, generated into the build folder from the Unicode data files
# in src/url/unicode/, so that every machine builds the same tables whatever its Python or packages
# carry. The generator reads the files with nothing but Python's standard library.
set(QUILLORY_UNICODE_VERSION 18.0.0)
set(unicode_data_dir ${CMAKE_CURRENT_SOURCE_DIR}/unicode)
set(unicode_data_files
    DerivedBidiClass.txt
    DerivedCombiningClass.txt
    DerivedGeneralCategory.txt
    DerivedJoiningType.txt
    DerivedNormalizationProps.txt
    IdnaMappingTable.txt
    UnicodeData.txt)
set(unicode_data_paths)
foreach(file IN LISTS unicode_data_files)
    if(NOT EXISTS ${unicode_data_dir}/${file})
        message(FATAL_ERROR "the Unicode tables need ${unicode_data_dir}/${file} (Unicode ${QUILLORY_UNICODE_VERSION})")
    endif()
    list(APPEND unicode_data_paths ${unicode_data_dir}/${file})
endforeach()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(unicode_tables ${CMAKE_CURRENT_BINARY_DIR}/generated/unicode_tables.inc)
add_custom_command(OUTPUT ${unicode_tables}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
                   COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/unicode_tables.py
                           ${QUILLORY_UNICODE_VERSION} ${unicode_data_dir} ${unicode_tables}
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/unicode_tables.py ${unicode_data_paths}
                   COMMENT "Generating the Unicode ${QUILLORY_UNICODE_VERSION} tables"
                   VERBATIM)
target_sources(quillory_url PRIVATE ${unicode_tables})
target_include_directories(quillory_url PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
