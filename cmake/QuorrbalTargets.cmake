# Small helpers shared by the folder CMakeLists files.

# quorrbal_layer_folders(<out-var>): the subsystem folders of layers.txt, bottom layer first.
function(quorrbal_layer_folders out)
  file(STRINGS "${PROJECT_SOURCE_DIR}/layers.txt" lines REGEX "^[a-z]")
  set(folders "")
  foreach(line ${lines})
    string(REGEX REPLACE "[ \t]+" ";" names "${line}")
    list(APPEND folders ${names})
  endforeach()
  set(${out} "${folders}" PARENT_SCOPE)
endfunction()

# quorrbal_folder_sources(<out-var> <name>): every .cpp directly in the calling folder; a
# folder whose code has not landed yet gets an empty file, so its target still builds.
function(quorrbal_folder_sources out name)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    set(sources "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${sources}" "// ${name} has no code yet.\n")
  endif()
  set(${out} "${sources}" PARENT_SCOPE)
endfunction()

# quorrbal_library(<name> [DEPS <targets>...])
# A static library from every .cpp directly in the calling folder. Includes are
# written from the project root ("draw/frame.h"), so the root is the include path.
function(quorrbal_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  quorrbal_folder_sources(sources ${name})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# quorrbal_subdirectories(<dir>...): add each listed sub-folder that has a CMakeLists.txt.
function(quorrbal_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# quorrbal_all_subdirectories(): add every sub-folder that has a CMakeLists.txt (tools, fuzz targets).
function(quorrbal_all_subdirectories)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(child ${children})
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# quorrbal_host_program(<tool> <command-var> <depends-var>): a build tool of tools/<tool>/ that
# the build runs on the build machine (the window icon's writer, say); <tool> may name a folder
# deeper down (win32_checks/window_icon), the target being its last part. For add_custom_command,
# <command-var> is what COMMAND runs and <depends-var> what DEPENDS names. A native build runs
# its own target. A cross build cannot run what it makes, so it builds the tools named this way
# once more for the build machine, in one host build of this source tree (headless, no tests,
# in <build>/host-tools, its log under host-tools-prefix), and runs them from there; or, when
# QUORRBAL_HOST_BUILD names a native build of this tree that has the tool, runs that one.
set(QUORRBAL_HOST_BUILD "" CACHE PATH "A native build of this tree whose tools a cross build may run")
function(quorrbal_host_program tool_path command_var depends_var)
  get_filename_component(tool "${tool_path}" NAME)
  if(NOT CMAKE_CROSSCOMPILING)
    set(${command_var} ${tool} PARENT_SCOPE)
    set(${depends_var} ${tool} PARENT_SCOPE)
    return()
  endif()
  set(built "${QUORRBAL_HOST_BUILD}/tools/${tool_path}/${tool}")
  if(QUORRBAL_HOST_BUILD AND EXISTS "${built}")
    set(${command_var} "${built}" PARENT_SCOPE)
    set(${depends_var} "${built}" PARENT_SCOPE)
    return()
  endif()
  get_property(tools GLOBAL PROPERTY QUORRBAL_HOST_TOOLS)
  if(NOT tools)  # the first one: the host build is declared once every tool is known
    cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL quorrbal_declare_host_build)
  endif()
  set_property(GLOBAL APPEND PROPERTY QUORRBAL_HOST_TOOLS ${tool_path})
  set(program "${PROJECT_BINARY_DIR}/host-tools/tools/${tool_path}/${tool}")
  set(${command_var} "${program}" PARENT_SCOPE)
  set(${depends_var} quorrbal_host_tools "${program}" PARENT_SCOPE)
endfunction()

function(quorrbal_declare_host_build)
  include(ExternalProject)
  get_property(tool_paths GLOBAL PROPERTY QUORRBAL_HOST_TOOLS)
  set(host_dir "${PROJECT_BINARY_DIR}/host-tools")
  set(tools "")
  set(programs "")
  foreach(tool_path ${tool_paths})
    get_filename_component(tool "${tool_path}" NAME)
    list(APPEND tools ${tool})
    list(APPEND programs "${host_dir}/tools/${tool_path}/${tool}")
  endforeach()
  ExternalProject_Add(quorrbal_host_tools
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${host_dir}"
    CMAKE_ARGS -DQUORRBAL_PLATFORM=headless -DQUORRBAL_TESTS=OFF -DQUORRBAL_BENCH=OFF -DCMAKE_BUILD_TYPE=Release
    BUILD_COMMAND ${CMAKE_COMMAND} --build "${host_dir}" --target ${tools}
    BUILD_ALWAYS TRUE
    BUILD_BYPRODUCTS ${programs}
    INSTALL_COMMAND ""
    LOG_CONFIGURE TRUE
    LOG_BUILD TRUE
    LOG_OUTPUT_ON_FAILURE TRUE)
endfunction()

# quorrbal_backend(<name> [DEPS <targets>...]): a platform back-end as an OBJECT library of the
# folder's .cpp files, so that an executable picks its back-end just by linking it.
function(quorrbal_backend name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  quorrbal_folder_sources(sources ${name})
  add_library(${name} OBJECT ${sources})
  target_link_libraries(${name} PUBLIC platform ${ARG_DEPS})
endfunction()

# quorrbal_fuzz_target(<name> FOLDERS <folders>...): from fuzz/<name>/<name>_fuzz.cpp, the
# libFuzzer binary <name>_fuzz (clang only) and the plain program <name>_run, which runs the
# harness over the files it is given (any compiler), so that a crashing input can be replayed
# under a debugger. The named folders' sources are compiled in directly, so that the fuzzer
# sees their coverage; both run on the headless back-end.
function(quorrbal_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "FOLDERS" ${ARGN})
  set(sources "")
  foreach(folder ${ARG_FOLDERS})
    file(GLOB folder_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    list(APPEND sources ${folder_sources})
  endforeach()
  set(harness "${CMAKE_CURRENT_SOURCE_DIR}/${name}_fuzz.cpp")
  add_executable(${name}_run ${harness} "${PROJECT_SOURCE_DIR}/fuzz/run_files.cpp" ${sources})
  # base/version.cpp reads the version header written into the build tree.
  target_include_directories(${name}_run PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
  target_link_libraries(${name}_run PRIVATE platform_headless)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${name}_fuzz ${harness} ${sources})
    target_include_directories(${name}_fuzz PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
    target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name}_fuzz PRIVATE platform_headless)
  endif()
endfunction()
