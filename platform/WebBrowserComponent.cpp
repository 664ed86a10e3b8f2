#include "platform/WebBrowserComponent.h"
