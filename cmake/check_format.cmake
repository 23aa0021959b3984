# cmake -DCLANG_FORMAT=PROGRAM -DSOURCE_DIR=FOLDER -P check_format.cmake: fails, showing what would
# change, when a C++ file of the checkout is not as clang-format with the root config would write it.
set(files)
foreach(folder config src tests bench fuzz)
    file(GLOB_RECURSE found LIST_DIRECTORIES false ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
    list(FILTER found EXCLUDE REGEX "/node_modules/")
    list(APPEND files ${found})
endforeach()
list(LENGTH files count)
if(count EQUAL 0)
    message(FATAL_ERROR "no C++ files under ${SOURCE_DIR}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --style=file --dry-run --Werror ${files} WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Not formatted; run clang-format -i on the files named above")
endif()
message(STATUS "${count} C++ files formatted as the root .clang-format says")
