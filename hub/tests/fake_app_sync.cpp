// Gives moc the header of the same name.
#include "hub/tests/fake_app_sync.h"
