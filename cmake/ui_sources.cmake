# Modules under src/ that need Qt, relative to src/. Everything else in the core
# folders goes into lentiva_core; src/toolkit/ and src/app/ are always UI.
set(LENTIVA_UI_SOURCES
  components/uDrawText.cpp
  components/uFileDialogs.cpp
  components/uDWinControl.cpp
  components/uDLabel.cpp
  components/uDEdit.cpp
  components/uDMemo.cpp
  components/uDButton.cpp
  components/uDForm.cpp
  components/uTranslateForm.cpp
  components/ufFind.cpp
  components/uMenus.cpp
  components/uDImage.cpp
  components/uGColor.cpp
  framework/uMsgDlg.cpp
)
# Extra libraries the UI library links (for example giflib).
set(LENTIVA_UI_LIBRARIES
  gif
  Qt6::OpenGL Qt6::OpenGLWidgets
)
