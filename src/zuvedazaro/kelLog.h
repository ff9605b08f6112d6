// Unit kelLog: the shared log file (TLog, LogObj, MsgLog) and trace output (MsgOut).
#pragma once

#include "zuvedazaro/threads/log.h"
