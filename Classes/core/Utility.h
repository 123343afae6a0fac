// The shared helpers in one include: number, date and Base64 texts, pictures
// and text blocks, and the music wrappers.
#pragma once

#include "core/Music.h"
#include "core/Pictures.h"
#include "core/Utils.h"
