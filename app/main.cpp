#include <TraceOutput.h>

#include "VantoApplication.h"

int main(int argc, char** argv)
{
	// Before any thread: trace lines then never wait for whoever reads them.
	TraceOutput traces;
	VantoApplication* application = new VantoApplication;
	application->Run();
	delete application;
	return 0;
}
