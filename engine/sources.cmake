# The engine's sources and the compile options its code relies on, for the library and for the
# fuzz targets, which build the engine themselves.
set(NORVEX_ENGINE_SOURCES
  engine.cpp
  faults.cpp
  elementary.cpp
  x87_math.cpp
  x87_trigonometric.cpp
  standard_operators.cpp
  extended_functions.cpp
  angle_conversions.cpp
  name_index.cpp
  parser.cpp
  evaluator_choice.cpp
  parallel_points.cpp
  worker_pool.cpp
  evaluator.cpp
  compiler.cpp
  interpreter.cpp
  program_cache.cpp
  machine_code.cpp
  code_memory.cpp
  term_to_text.cpp
  number_format.cpp
)
list(TRANSFORM NORVEX_ENGINE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
# Nothing reads errno after a math function (faults are read from the status words), and with
# errno out of the way sqrt is the one x87 instruction wherever it stands, not a library call.
# Position-independent code would otherwise keep every function of ours open to being replaced
# by another library's of the same name, and the compiler from inlining any of them.
# The engine is built at -O3 in every optimised build, whatever level the build type brings
# (RelWithDebInfo's -O2 by default, a distribution's own flags): the kernels and evaluators are
# measured that way, and only a debugging build is left as it asks.
set(NORVEX_ENGINE_OPTIONS -fno-math-errno -fno-semantic-interposition $<$<NOT:$<CONFIG:Debug>>:-O3>)
