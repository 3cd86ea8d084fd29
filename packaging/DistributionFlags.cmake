# The compiler and linker flags Debian builds its own packages with, as
# dpkg-buildflags gives them: the hardening (-D_FORTIFY_SOURCE=2,
# -fstack-protector-strong, -Wl,-z,relro and, with hardening=+all, -Wl,-z,now
# for full RELRO), the format checks and the file-prefix map. Every build
# gets them, so the tests run the code the package holds. Optimisation and
# debug information stay the build type's: -g and -O are left out. A
# packager steers them as for any Debian package (DEB_BUILD_MAINT_OPTIONS,
# DEB_CXXFLAGS_APPEND and the like, read at configure time); without
# dpkg-buildflags, or with -DPIPTUB_DPKG_BUILDFLAGS=OFF (the sanitizer
# builds), nothing is added.

option(PIPTUB_DPKG_BUILDFLAGS "Compile and link with the flags of dpkg-buildflags (the distribution's hardening)" ON)

if(PIPTUB_DPKG_BUILDFLAGS)
  find_program(DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
endif()

if(PIPTUB_DPKG_BUILDFLAGS AND DPKG_BUILDFLAGS_PROGRAM)
  if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
    set(piptub_maint_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
  else()
    set(piptub_maint_options "hardening=+all")
  endif()

  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${piptub_maint_options}"
        ${DPKG_BUILDFLAGS_PROGRAM} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE piptub_flags
      OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE piptub_result)
    if(NOT piptub_result EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed; configure with -DPIPTUB_DPKG_BUILDFLAGS=OFF to build without it")
    endif()
    separate_arguments(piptub_flags UNIX_COMMAND "${piptub_flags}")
    list(FILTER piptub_flags EXCLUDE REGEX "^-(g|O)")
    # glibc's fortified functions need optimisation, and warn without it.
    if(CMAKE_BUILD_TYPE STREQUAL "Debug")
      list(FILTER piptub_flags EXCLUDE REGEX "_FORTIFY_SOURCE")
    endif()
    set(piptub_dpkg_${kind} ${piptub_flags})
  endforeach()

  add_compile_options(${piptub_dpkg_CPPFLAGS} ${piptub_dpkg_CXXFLAGS})
  add_link_options(${piptub_dpkg_LDFLAGS})
  list(JOIN piptub_dpkg_CPPFLAGS " " piptub_compile_text)
  list(JOIN piptub_dpkg_CXXFLAGS " " piptub_flags)
  string(APPEND piptub_compile_text " ${piptub_flags}")
  list(JOIN piptub_dpkg_LDFLAGS " " piptub_link_text)
  message(STATUS "dpkg-buildflags (${piptub_maint_options}): compiling with ${piptub_compile_text}, linking with ${piptub_link_text}")
endif()
