# Whether the Python module is built. It needs pybind11 and a Python with
# NumPy: by default the system's /usr/bin/python3, the interpreter Debian's
# python3-numpy is installed for (a python3 first on PATH may be another
# one); -DPython3_EXECUTABLE=... names another. On by default when they are
# found; a build run as root installs them when missing, like the
# companion's libraries; otherwise the module is left out with a note.
#
# Sets SYNTHOSEIS_PYTHON_MODULE (ON or OFF) for the top level, which then
# builds every library position-independent, to be linked into the module.
option(SYNTHOSEIS_BUILD_PYTHON "Build the Python module (needs pybind11 and NumPy for the system python3)" ON)
set(SYNTHOSEIS_PYTHON_MODULE OFF)
if(SYNTHOSEIS_BUILD_PYTHON)
  if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python interpreter the module is built for")
  endif()
  set(python_install_command apt-get install -y --no-install-recommends pybind11-dev python3-dev python3-numpy)

  # pybind11 is looked for only beside a usable Python: without one, its
  # configuration goes looking for an interpreter of its own and fails hard.
  macro(find_python_module_requirements)
    find_package(Python3 COMPONENTS Interpreter Development.Module NumPy QUIET)
    if(Python3_FOUND)
      find_package(pybind11 CONFIG QUIET)
    endif()
  endmacro()
  find_python_module_requirements()
  if(NOT (Python3_NumPy_FOUND AND Python3_Development.Module_FOUND AND pybind11_FOUND))
    execute_process(COMMAND id -u OUTPUT_VARIABLE python_user_id OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(python_user_id STREQUAL "0" AND (NOT DEFINED Python3_EXECUTABLE OR Python3_EXECUTABLE STREQUAL "/usr/bin/python3"))
      message(STATUS "Python module: installing pybind11-dev, python3-dev and python3-numpy")
      execute_process(COMMAND ${python_install_command} RESULT_VARIABLE python_install_result
                      OUTPUT_QUIET ERROR_QUIET)
      if(NOT python_install_result EQUAL 0)
        execute_process(COMMAND apt-get update OUTPUT_QUIET ERROR_QUIET)
        execute_process(COMMAND ${python_install_command} OUTPUT_QUIET ERROR_QUIET)
      endif()
      find_python_module_requirements()
    endif()
  endif()

  if(Python3_NumPy_FOUND AND Python3_Development.Module_FOUND AND pybind11_FOUND)
    set(SYNTHOSEIS_PYTHON_MODULE ON)
    message(STATUS "Python module: for ${Python3_EXECUTABLE} (Python ${Python3_VERSION}, NumPy ${Python3_NumPy_VERSION}, pybind11 ${pybind11_VERSION})")
  else()
    set(missing "")
    if(Python3_FOUND AND NOT pybind11_FOUND)
      list(APPEND missing "pybind11")
    endif()
    if(NOT Python3_Development.Module_FOUND)
      list(APPEND missing "Python's headers")
    endif()
    if(NOT Python3_NumPy_FOUND)
      list(APPEND missing "NumPy")
    endif()
    list(JOIN missing ", " missing)
    string(CONCAT python_note "Python module not built (${missing} not found for ${Python3_EXECUTABLE}); "
                  "to build it: sudo apt-get install pybind11-dev python3-numpy python3-dev")
    # pip's build (python/setup.py) asks for the module: it fails instead.
    if(SYNTHOSEIS_PYTHON_REQUIRED)
      message(FATAL_ERROR "${python_note}")
    endif()
    message(STATUS "${python_note}")
  endif()
endif()
