// The controls' test host serves the input-method tests too.
#include "ui/controls/tests/VXControlsTestHost.cpp"
