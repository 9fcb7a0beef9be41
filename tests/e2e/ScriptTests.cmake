# tw_add_script_tests(DIR): every *.tws script in DIR becomes one ctest test per database
# engine ("e2e.<folder>.<script>.<engine>"; the foundation's own folder is plain "e2e"), each run by tw_script_driver against a freshly
# created database. Any CMakeLists.txt may include this file and call the function.
include_guard(GLOBAL)

function(tw_add_script_tests dir)
  get_filename_component(dir ${dir} ABSOLUTE)
  get_filename_component(folder ${dir} NAME)
  if(folder STREQUAL "scripts")
    get_filename_component(parent ${dir} DIRECTORY)
    get_filename_component(folder ${parent} NAME)
  endif()
  file(GLOB scripts CONFIGURE_DEPENDS ${dir}/*.tws)
  foreach(script ${scripts})
    get_filename_component(name ${script} NAME_WE)
    foreach(engine sqlite postgresql)
      if(folder STREQUAL "e2e")
        set(test e2e.${name}.${engine})
      else()
        set(test e2e.${folder}.${name}.${engine})
      endif()
      add_test(NAME ${test}
               COMMAND tw_script_driver --engine ${engine} --program $<TARGET_FILE:tallywick> --script ${script})
      set_tests_properties(${test} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
        SKIP_RETURN_CODE 77
        TIMEOUT 600
        LABELS e2e)
    endforeach()
  endforeach()
endfunction()
