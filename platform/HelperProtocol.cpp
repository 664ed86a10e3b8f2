#include "platform/HelperProtocol.h"
