# Creates one symbolic link per tool name in DIR, pointing at TARGET.
string(REPLACE "," ";" TOOLS "${TOOLS}")
foreach(tool ${TOOLS})
  file(REMOVE ${DIR}/${tool})
  file(RELATIVE_PATH rel ${DIR} ${TARGET})
  file(CREATE_LINK ${rel} ${DIR}/${tool} SYMBOLIC)
endforeach()
