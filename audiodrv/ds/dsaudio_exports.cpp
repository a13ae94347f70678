// dsaudio's factories, found by their decorated names through the library's export table.
#include "audiodrv/driver_factories.h"
#include "audiodrv/ds/ds_clip_driver.h"
#include "audiodrv/ds/ds_stream.h"
#include "audiodrv/ds/ds_voice_driver.h"

AUDIO_DRIVER_EXPORTS(DsPlimDrv, DsAnnDriver, DsStreamDriver)
