#include "migrator/TovraRirorizaRazuvaza.Service.h"
