# Warnings are errors everywhere: the build stays warning-free on every toolchain.
function(qelvux_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wconversion -Wsign-conversion
                                           -Wformat=2 -Wshadow)
endfunction()
