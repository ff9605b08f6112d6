// Unit WavUtils: PCM data into WAV files, the WAV test and the playing time of a WAV file.
#pragma once

#include "zuvedazaro/media/wav.h"
