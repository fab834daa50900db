#include "driver/run_driver.h"

#include "driver/stop.h"

namespace synthoseis {

int RUN_PROGRAM() {
  try {
    return finish_normal_end();
  } catch (const RunStop& stop) {
    return finish_stop(stop);
  } catch (const DeckReadError& failure) {
    return finish_read_failure(failure);
  }
}

}  // namespace synthoseis
