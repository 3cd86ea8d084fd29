# libFuzzer targets for the two parsers that read outside bytes: the work-file
# record reader and the terminal key decoder. They need Clang, and they are
# built with AddressSanitizer and UndefinedBehaviorSanitizer, where any
# finding stops the run (no recovery), so a run that ends cleanly found
# nothing. scripts/fuzz.sh configures a build of its own for them.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "PIPTUB_FUZZERS needs Clang (for example -DCMAKE_CXX_COMPILER=clang++)")
endif()

set(fuzzer_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

function(piptub_fuzzer name)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${fuzzer_flags})
  target_link_options(${name} PRIVATE ${fuzzer_flags})
endfunction()

piptub_fuzzer(record-reader-fuzzer
  ${PROJECT_SOURCE_DIR}/tests/console/files/RecordReaderFuzzer.cpp
  ${PROJECT_SOURCE_DIR}/src/console/files/RecordReader.cpp)

piptub_fuzzer(key-decoder-fuzzer
  ${PROJECT_SOURCE_DIR}/tests/console/terminal/KeyDecoderFuzzer.cpp
  ${PROJECT_SOURCE_DIR}/src/console/terminal/KeyDecoder.cpp
  ${PROJECT_SOURCE_DIR}/src/console/Cp437.cpp)
