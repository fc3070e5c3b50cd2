# Fuzzes from a fresh copy of the seeds for SECONDS; fails on any finding,
# which libFuzzer leaves in WORK as crash-*, timeout-* or oom-*, to be kept
# in CRASHERS.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
file(GLOB seeds ${SEEDS}/*)
file(COPY ${seeds} DESTINATION ${WORK}/corpus)
execute_process(COMMAND ${FUZZER} -max_total_time=${SECONDS} -rss_limit_mb=3072 -timeout=10
                        -print_final_stats=1 -artifact_prefix=${WORK}/ ${WORK}/corpus
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the fuzzer found an input that fails; it is in ${WORK}; add it to ${CRASHERS}")
endif()
