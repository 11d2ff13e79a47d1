# Extracts the template OUTPUT from the sources that CONFIG names (see
# po/CMakeLists.txt).
include(${CONFIG})
execute_process(
  COMMAND ${XGETTEXT} ${OPTIONS} -o ${OUTPUT} ${SOURCES}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed")
endif()
