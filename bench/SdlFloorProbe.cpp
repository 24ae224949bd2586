// The floor for StartBench: the least a program does to show a software-drawn
// frame on the desktop through SDL (video up, one window of Vanto's main
// window's size, its surface filled and handed to the X server); then it
// writes the time (system_time) and its resident memory in KiB to file
// descriptor 3 as StartProbe does. SDL's own choice of how to back the
// surface stands unless SDL_FRAMEBUFFER_ACCELERATION says otherwise.
#include <SDL.h>

#include "StartReport.h"

int main()
{
	if (SDL_Init(SDL_INIT_VIDEO) != 0)
		return 1;
	// The size Vanto gives its main window: the screen less a margin.
	SDL_DisplayMode mode;
	if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
		return 1;
	SDL_Window* window = SDL_CreateWindow("Start floor", 5, 24, mode.w - 10, mode.h - 29,
		SDL_WINDOW_SHOWN);
	SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
	if (surface == nullptr)
		return 1;
	SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 216, 216, 216));
	SDL_UpdateWindowSurface(window);
	SDL_PumpEvents();
	ReportStart();
	SDL_DestroyWindow(window);
	SDL_Quit();
	return 0;
}
