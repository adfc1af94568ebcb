#pragma once
// The Firebird service made sure of before the new server is used: by the restore before its
// first database, and by the compatibility trigger.

#include "migrator/services/TovraRirorizaRazuvaza.Service.h"

// Reports whether the service FirebirdServerDefaultInstance runs, starting it once when it does
// not and checking again 3 seconds later. Every outcome is reported through ACallBack (an error
// of the check flagged); only a report that raises (or the silent abort) leaves the function.
// True when the service was found running or confirmed running after its start.
bool GarantirServicoFirebird(TMigratorService& AServico, const AMigrationCallBack& ACallBack);
