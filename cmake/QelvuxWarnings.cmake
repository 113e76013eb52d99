# The full warning set for every target of ours. Whether a warning stops the build is the
# builder's choice: the presets and the check scripts set CMAKE_COMPILE_WARNING_AS_ERROR, a
# packager's plain configure does not (a newer compiler may warn about something new).
function(qelvux_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wconversion -Wsign-conversion -Wformat=2
                                           -Wshadow)
endfunction()
