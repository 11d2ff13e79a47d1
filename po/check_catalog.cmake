# The catalog test: the template is up to date with the sources, and every
# language's catalog is valid and translates every message of the template,
# none of them fuzzy. CONFIG names the tools and sources (see
# po/CMakeLists.txt); WORK is a scratch folder.
include(${CONFIG})
if(NOT XGETTEXT OR NOT MSGFMT)
  message(FATAL_ERROR "the catalog test needs xgettext and msgfmt (Debian: gettext)")
endif()
get_filename_component(msgcmp ${MSGFMT} DIRECTORY)
set(msgcmp ${msgcmp}/msgcmp)

# A fresh template, compared with po/ruraza.pot but for its creation date.
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${XGETTEXT} ${OPTIONS} -o ${WORK}/ruraza.pot ${SOURCES}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed")
endif()
foreach(pot ${WORK}/ruraza.pot ${SOURCE_DIR}/po/ruraza.pot)
  file(STRINGS ${pot} lines)
  list(FILTER lines EXCLUDE REGEX "^\"POT-Creation-Date:")
  string(SHA256 digest "${lines}")
  list(APPEND digests ${digest})
endforeach()
list(GET digests 0 fresh)
list(GET digests 1 committed)
if(NOT fresh STREQUAL committed)
  message(FATAL_ERROR "po/ruraza.pot is out of date with the sources: run "
                      "'cmake --build BUILD --target pot' and translate what is new")
endif()

foreach(language ${LANGUAGES})
  set(po ${SOURCE_DIR}/po/${language}.po)
  execute_process(COMMAND ${MSGFMT} --check --statistics -o ${WORK}/${language}.mo ${po}
                  RESULT_VARIABLE result ERROR_VARIABLE statistics OUTPUT_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${language}.po: msgfmt --check failed:\n${statistics}")
  endif()
  if(statistics MATCHES "fuzzy|untranslated")
    message(FATAL_ERROR "${language}.po has messages without a translation: ${statistics}")
  endif()
  # Every message of the template has its entry.
  execute_process(COMMAND ${msgcmp} ${po} ${WORK}/ruraza.pot
                  RESULT_VARIABLE result ERROR_VARIABLE missing)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${language}.po lacks messages of the template:\n${missing}")
  endif()
  message(STATUS "${language}.po: ${statistics}")
endforeach()
