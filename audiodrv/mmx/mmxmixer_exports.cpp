// mmxmixer's factories, found by their decorated names through the library's export table.
#include "audiodrv/driver_factories.h"
#include "audiodrv/mmx/mmx_clip_driver.h"
#include "audiodrv/mmx/mmx_stream.h"
#include "audiodrv/mmx/mmx_voice_driver.h"

AUDIO_DRIVER_EXPORTS(MmxPlimDrv, MmxAnnDriver, MmxStreamDriver)
