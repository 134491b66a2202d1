# What the probe scripts of the checks share (include_probes.cmake, link_probes.cmake,
# vocabulary_probes.cmake): a probe's files, its verdict, and the report of the probes a check
# let pass.

set(k7q_missed)

# k7q_probe_files(folder path content [path content...]): the files of a probe. In a content
# "`" stands for ";", which would split the list.
function(k7q_probe_files folder)
  set(files ${ARGN})
  list(LENGTH files n)
  if(n EQUAL 0)
    return()
  endif()
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET files ${i} path)
    list(GET files ${j} text)
    string(REPLACE "`" ";" text "${text}")
    file(WRITE ${folder}/${path} "${text}")
  endforeach()
endfunction()

# k7q_probe_verdict(name expect rc out): in a probe's function, notes in k7q_missed (of the
# caller's caller) a probe that the check let pass: one it did not refuse with expect in its
# report, or, with expect "", one of what the rule allows that it refused.
macro(k7q_probe_verdict name expect rc out)
  string(REGEX REPLACE "[ \t\r\n]+" " " k7q_out "${out}")
  string(REGEX REPLACE "[ \t\r\n]+" " " k7q_expect "${expect}")
  if(k7q_expect STREQUAL "")
    if(NOT ${rc} EQUAL 0)
      set(k7q_missed ${k7q_missed} "${name}: refused what the rule allows: ${k7q_out}" PARENT_SCOPE)
    endif()
  else()
    string(FIND "${k7q_out}" "${k7q_expect}" k7q_at)
    if(${rc} EQUAL 0 OR k7q_at EQUAL -1)
      set(k7q_missed ${k7q_missed} "${name}: not refused as \"${k7q_expect}\": ${k7q_out}" PARENT_SCOPE)
    endif()
  endif()
endmacro()

# k7q_probe_report(rule): fails when the rule let a probe pass.
function(k7q_probe_report rule)
  if(k7q_missed)
    list(JOIN k7q_missed "\n  " text)
    message(FATAL_ERROR "${rule} let probes pass:\n  ${text}")
  endif()
endfunction()
