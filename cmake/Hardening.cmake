# Hardening of the optimised builds, as Debian's own packages are built (dpkg-buildflags):
# fortified libc calls, stack protector and clash protection, control-flow protection where the
# CPU has it, a position-independent executable and read-only relocations resolved at start.
# Left out of the sanitizer and fuzz builds, whose runtimes bring their own checks (and
# _FORTIFY_SOURCE hides calls from AddressSanitizer's interceptors).
if(TARVELIN_SANITIZE OR TARVELIN_FUZZ)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
# -U first: a compiler that already defines it (some distributions' do) would warn of a redefinition.
add_compile_options("$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "TARVELIN_HAVE${flag}" have)
  check_cxx_compiler_flag(${flag} ${have})
  if(${have})
    add_compile_options("$<${optimised}:${flag}>")
  endif()
endforeach()
add_link_options("$<${optimised}:LINKER:-z,relro;LINKER:-z,now>")

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
