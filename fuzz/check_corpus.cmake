# check_corpus.cmake - regenerates the seed corpus into OUT and compares it with CORPUS seed by
# seed: a decoding change the generator follows leaves the committed seeds stale, and a seed
# edited by hand is one the generator would undo.
#   cmake -DPYTHON=python3 -DGENERATOR=fuzz/make_corpus.py -DCORPUS=fuzz/corpus -DOUT=DIR
#         -P check_corpus.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${PYTHON} ${GENERATOR} ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed (${result})")
endif()

file(GLOB written RELATIVE ${OUT} ${OUT}/*)
file(GLOB committed RELATIVE ${CORPUS} ${CORPUS}/*)
set(problems "")
foreach(seed IN LISTS written)
  if(NOT seed IN_LIST committed)
    list(APPEND problems "${seed}: written by the generator, missing from the corpus")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${seed} ${CORPUS}/${seed}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    list(APPEND problems "${seed}: differs from what the generator writes")
  endif()
endforeach()
foreach(seed IN LISTS committed)
  if(NOT seed IN_LIST written)
    list(APPEND problems "${seed}: in the corpus, not written by the generator")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${CORPUS} is out of step with ${GENERATOR}:\n  ${text}\n"
                      "Write it again with: python3 ${GENERATOR}")
endif()
list(LENGTH written count)
message(STATUS "${count} seeds, each as the generator writes it")
