# Small helpers shared by the build files of every folder.

function(fremo_add_subdirectory_if_present dir)
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
    add_subdirectory(${dir})
  endif()
endfunction()

# fremo_add_test_executable(NAME SOURCES_DIR LIBS... [LABELS label...])
# One GoogleTest program made of every .cpp file in SOURCES_DIR, registered with CTest.
function(fremo_add_test_executable name dir)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS;ENVIRONMENT" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
endfunction()

# A first build spends much of its time reading the same Qt headers in every source file of the application's
# libraries. With FREMO_PRECOMPILED_HEADERS each of those libraries reads them once: Qt Core and Gui's for the model,
# Qt Widgets' too for the views. (The core and the platform layer, on the standard library alone, gain nothing
# measurable. A compiler cache does better on builds after the first, and ccache does not take precompiled headers,
# so the option is off by default.)
set(FREMO_QT_GUI_HEADERS
  <algorithm> <functional> <memory> <optional> <string> <vector>
  <QDir> <QFileInfo> <QHash> <QImage> <QObject> <QPointer> <QString> <QStringList> <QTimer>)
set(FREMO_QT_WIDGETS_HEADERS
  <QApplication> <QHBoxLayout> <QKeyEvent> <QLabel> <QPainter> <QPushButton> <QScrollArea> <QToolButton>
  <QVBoxLayout> <QWidget>)

function(fremo_precompile_shared_headers)
  if(TARGET FremoModel)
    target_precompile_headers(FremoModel PRIVATE ${FREMO_QT_GUI_HEADERS})
  endif()
  foreach(target FremoLook FremoSourceText FremoWindow FremoPick FremoVisual FremoGallery FremoShell DemoApp)
    if(TARGET ${target})
      target_precompile_headers(${target} PRIVATE ${FREMO_QT_GUI_HEADERS} ${FREMO_QT_WIDGETS_HEADERS})
    endif()
  endforeach()
endfunction()
