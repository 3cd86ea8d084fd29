/*
 * Loops from screen to screen, whether the next one is returned, carried by a Transfer or chosen
 * after a Failure.
 */
#include "frame/ScreenFlow.h"

#include "console/Failure.h"
#include "frame/ErrorHandler.h"

namespace piptub {

void runScreens(Program& program, Next next) {
  while (next.screen) {
    Screen screen = std::move(next.screen);
    try {
      next = screen(program);
    } catch (const Failure& failure) {
      next = ErrorHandler::transfer(program, failure);
    } catch (const Transfer& transfer) {
      next = transfer.next;
    }
  }
}

}  // namespace piptub
