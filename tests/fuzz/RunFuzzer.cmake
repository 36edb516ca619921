# Runs one fuzz target for a bounded time: cmake -DFUZZER=... -DSEEDS=... -DWORK=... -P RunFuzzer.cmake
# The seeds are only read; new inputs go to WORK/corpus, made empty for every run, and a crashing
# input to WORK/ as crash-<hash> (or leak-, timeout-, oom-). Fails on any crash, leak, undefined
# behaviour, broken property, hang or memory blow-up. libFuzzer's log is WORK/fuzz.log; its final
# figures are printed and kept in WORK/stats.txt.
foreach(var FUZZER SEEDS WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunFuzzer.cmake needs -D${var}=...")
  endif()
endforeach()

set(seconds 60)
if(DEFINED ENV{TARVELIN_FUZZ_SECONDS})
  set(seconds $ENV{TARVELIN_FUZZ_SECONDS})
endif()
if(NOT seconds MATCHES "^[0-9]+$" OR seconds EQUAL 0)
  message(FATAL_ERROR "TARVELIN_FUZZ_SECONDS must be a whole number of seconds above 0, not '${seconds}'")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)

# The machine runs other work beside the fuzzer: 10 s for one input and 2 GiB of memory are far
# beyond what any of these parsers should need.
get_filename_component(name ${FUZZER} NAME)
execute_process(
  COMMAND ${FUZZER} -max_total_time=${seconds} -print_final_stats=1 -timeout=10
          -rss_limit_mb=2048 -artifact_prefix=${WORK}/ ${WORK}/corpus ${SEEDS}
  OUTPUT_FILE ${WORK}/fuzz.log
  ERROR_FILE ${WORK}/fuzz.log
  RESULT_VARIABLE result)

file(STRINGS ${WORK}/fuzz.log figures REGEX "^(Done [0-9]+ runs|stat::)")
file(STRINGS ${WORK}/fuzz.log seeds REGEX "INFO: seed corpus: files: ")
list(JOIN figures "\n" figures)
file(WRITE ${WORK}/stats.txt "${name}: ${seeds}\n${figures}\n")
if(NOT result EQUAL 0)
  file(READ ${WORK}/fuzz.log log)
  file(GLOB artifacts ${WORK}/crash-* ${WORK}/leak-* ${WORK}/timeout-* ${WORK}/oom-*)
  message(FATAL_ERROR "${log}\n${name} stopped with ${result}; the input is kept: ${artifacts}")
endif()
message("${name}: ${seeds}\n${figures}")
