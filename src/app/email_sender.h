#pragma once
// The e-mail sender interface lives with the shared types so that the acquisition run can use it
// without the application layer.
#include "types/email_sender.h"
