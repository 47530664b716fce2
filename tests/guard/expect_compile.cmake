# Builds one guard probe: cmake -DBUILD=dir -DTARGET=target [-DERROR=regex] -P
# Without ERROR the probe must compile; with it, the compile must fail and the
# compiler's message match ERROR, so that it fails for the reason meant.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${TARGET}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT DEFINED ERROR)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "a clean program file did not compile:\n${out}")
  endif()
elseif(status EQUAL 0)
  message(FATAL_ERROR "${TARGET} compiled: the guard let it through")
elseif(NOT out MATCHES "${ERROR}")
  message(FATAL_ERROR "${TARGET} failed, but not with \"${ERROR}\":\n${out}")
endif()
