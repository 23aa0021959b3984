# The programs that run at build time (the icon drawer, the page contract writer) are built for this
# machine in a build of their own inside the build folder, from the same sources, and imported here.
include(ExternalProject)

set(host_tools_dir ${PROJECT_BINARY_DIR}/host-tools)
set(host_draw_icon ${host_tools_dir}/src/mcp/icon/quillory_draw_icon)
set(host_page_contract ${host_tools_dir}/config/quillory_page_contract)
ExternalProject_Add(quillory_host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${host_tools_dir}
    CMAKE_ARGS -G Ninja -DQUILLORY_HOST_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=Release
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_tools_dir} --target quillory_draw_icon quillory_page_contract
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${host_draw_icon} ${host_page_contract}
    INSTALL_COMMAND ""
    STEP_TARGETS build)

foreach(tool draw_icon page_contract)
    add_executable(quillory_${tool} IMPORTED)
    set_target_properties(quillory_${tool} PROPERTIES IMPORTED_LOCATION ${host_${tool}})
    add_dependencies(quillory_${tool} quillory_host_tools)
endforeach()
