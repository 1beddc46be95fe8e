# Writes the system unit for the brelint it is given: the options of
# ExecStart are those that program understands. A bridge that restarts
# itself after a stop of its own (--restart-after) is given that option;
# one without it stays stopped until systemd restarts it on a failure.
#
#   cmake -DPROGRAM=... -DTEMPLATE=... -DOUTPUT=... -DBIN_DIR=... -P service-unit.cmake
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${rc})")
endif()
set(SERVICE_OPTIONS "--headless --trace-file=/var/log/brelint/trace.log")
string(FIND "${help}" "--restart-after=" at)
if(at GREATER -1)
  string(APPEND SERVICE_OPTIONS " --restart-after=30")
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
