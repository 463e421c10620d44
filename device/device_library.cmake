# device_library(NAME CORE): the shared deliverable NAME built from its static core CORE,
# linked whole so every export of the core lands in the shared library.
function(device_library name core)
  # CMake wants a source of the library's own.
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_shared.cpp CONTENT "")
  add_library(${name} SHARED ${CMAKE_CURRENT_BINARY_DIR}/${name}_shared.cpp)
  target_link_libraries(${name} PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,${core}>)
  target_link_libraries(${name} PUBLIC hwplatform)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()
