# Helpers shared by every deliverable's CMakeLists.

# velmo_windows_dll(target def_file): on win32 the DLL exports exactly the
# undecorated names of its .def file and carries no DLL outside Windows and
# our own (the installer registers only our driver files).
function(velmo_windows_dll target def_file)
  if(VELMO_TARGET STREQUAL "win32")
    set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".dll")
    target_sources(${target} PRIVATE ${def_file})
    target_link_options(${target} PRIVATE
      -static-libgcc -static-libstdc++ -static
      -Wl,--enable-stdcall-fixup -Wl,--kill-at)
  endif()
endfunction()

# velmo_windows_exe(target): same static linking for programs.
function(velmo_windows_exe target)
  if(VELMO_TARGET STREQUAL "win32")
    target_link_options(${target} PRIVATE -static-libgcc -static-libstdc++ -static)
  endif()
endfunction()
