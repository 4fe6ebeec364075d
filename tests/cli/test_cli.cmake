# End-to-end check of kelvara-route and kelvara-gen: exit codes, outputs, no output on bad input.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run expect_code)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL expect_code)
    message(FATAL_ERROR "${ARGN}\nexpected exit ${expect_code}, got ${code}\nstdout: ${out}\nstderr: ${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
endfunction()

function(expect_match text regex what)
  if(NOT "${text}" MATCHES "${regex}")
    message(FATAL_ERROR "${what}: '${text}' does not match '${regex}'")
  endif()
endfunction()

run(0 ${ROUTE} --help)
expect_match("${OUT}" "--heuristic 1\\|2" "help")

run(0 ${ROUTE} ${DATA}/valid/clustered.json --svg ${WORK}/c.svg --out ${WORK}/c.json --runs 2)
expect_match("${OUT}" "^Heuristika 1 trvala [0-9]+\\.[0-9][0-9][0-9][0-9][0-9][0-9] sek.*Heuristika 1 trvala" "two reports")
expect_match("${OUT}" "Kvalita grafu je: [0-9]+\\.[0-9]+ \\.\n\n" "quality")
file(READ ${WORK}/c.svg svg)
expect_match("${svg}" "<g id=\"Hrany\" style=\"display:inline\">" "svg layers")
file(READ ${WORK}/c.json routed)
expect_match("${routed}" "\"clusters\"" "routed file has clusters")
expect_match("${routed}" "\"quality\"" "routed file has quality")

# The routed file reads back and routes again with Heuristic 2; --out - writes the graph to stdout.
run(0 ${ROUTE} --heuristic 2 --set maxkol=10 --set simple=false ${WORK}/c.json --out - --metrics)
expect_match("${OUT}" "^{" "graph on stdout")
expect_match("${ERR}" "Heuristika 2 trvala" "report on stderr when --out is -")
expect_match("${ERR}" "\"violations\": [0-9]+" "metrics line")

run(0 ${ROUTE} --runs 0 ${DATA}/valid/triangle.json --out ${WORK}/t.json)
file(READ ${WORK}/t.json t)
expect_match("${t}" "\"clusters\": \\[\\]" "runs 0 detects nothing")

# Bad usage and bad input: exit 2, a message, and no output written.
run(2 ${ROUTE})
run(2 ${ROUTE} --heuristic 4 ${DATA}/valid/triangle.json)
run(2 ${ROUTE} --set nonsense=1 ${DATA}/valid/triangle.json --out ${WORK}/bad1.json)
expect_match("${ERR}" "unknown setting 'nonsense'" "bad setting message")
run(2 ${ROUTE} ${DATA}/invalid/loop.json --out ${WORK}/bad2.json --svg ${WORK}/bad2.svg)
expect_match("${ERR}" "loop.json: edges\\[0\\]: an edge must join two different vertices" "loop message")
run(2 ${ROUTE} ${DATA}/invalid/truncated.json --out ${WORK}/bad3.json)
expect_match("${ERR}" "parse error at line" "syntax message")
foreach(f bad1.json bad2.json bad2.svg bad3.json)
  if(EXISTS ${WORK}/${f})
    message(FATAL_ERROR "${f} was written despite bad input")
  endif()
endforeach()

# An output that cannot be written: exit 1.
run(1 ${ROUTE} ${DATA}/valid/triangle.json --svg /nonexistent-kelvara/x.svg)
expect_match("${ERR}" "cannot write '/nonexistent-kelvara/x.svg'" "unwritable message")

run(0 ${GEN} grid 20 1 ${WORK}/grid.json)
run(0 ${ROUTE} --heuristic 2 ${WORK}/grid.json)
run(2 ${GEN} spiral 20 1 ${WORK}/none.json)

# Heuristic 3 on the test data and on every family; --compare prints one row per heuristic.
run(0 ${ROUTE} --heuristic 3 --metrics ${DATA}/valid/clustered.json --svg ${WORK}/h3.svg --out ${WORK}/h3.json)
expect_match("${OUT}" "^Heuristika 3 trvala [0-9]+\\.[0-9]+ sek" "heuristic 3 report")
expect_match("${OUT}" "\"violations\": 0," "heuristic 3 enters no other vertex")
run(0 ${ROUTE} --heuristic 3 --runs 2 ${WORK}/h3.json)
foreach(family random grid clustered random-far clustered-far)
  run(0 ${GEN} ${family} 30 2 ${WORK}/${family}.json)
  run(0 ${ROUTE} --heuristic 3 --metrics ${WORK}/${family}.json)
  expect_match("${OUT}" "\"violations\": 0," "${family}: heuristic 3 enters no other vertex")
  run(0 ${ROUTE} --compare ${WORK}/${family}.json)
  expect_match("${OUT}" "^heuristic +seconds +quality +through +crossings +bends +max_bends +length +max_length\n1 [^\n]+\n2 [^\n]+\n3 +[0-9.]+ +[0-9.]+ +0 " "${family}: compare table")
endforeach()
run(2 ${ROUTE} --compare ${DATA}/invalid/loop.json)
message(STATUS "kelvara-route end to end: all checks passed")
