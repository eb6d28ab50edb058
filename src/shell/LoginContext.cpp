#include "LoginContext.h"
