/*
 * Reads the command line, answers help, version and usage errors at once, and otherwise runs the
 * application until its loop ends. Warnings about paths don't stop the start.
 */
#include <stdio.h>

#include <TraceOutput.h>

#include "VantoApplication.h"
#include "VantoArguments.h"

int main(int argc, char** argv)
{
	VantoArguments arguments(argc, argv);
	switch (arguments.action) {
		case VantoArguments::kHelp:
			fputs(VantoArguments::Usage(), stdout);
			return 0;
		case VantoArguments::kVersion:
			printf("%s\n", VantoArguments::Version());
			return 0;
		case VantoArguments::kUsageError:
			fprintf(stderr, "%s\n%s", arguments.error.c_str(), VantoArguments::Usage());
			return 2;
		case VantoArguments::kRun:
			break;
	}
	for (const std::string& line : arguments.warnings)
		fprintf(stderr, "%s\n", line.c_str());

	// Before any thread: trace lines then never wait for whoever reads them.
	TraceOutput traces;
	// The pointers point into arguments, which outlives the application.
	VantoApplication* application = new VantoApplication(
		arguments.leftStart.empty() ? nullptr : arguments.leftStart.c_str(),
		arguments.rightStart.empty() ? nullptr : arguments.rightStart.c_str());
	application->Run();
	// Run() returns after the quit; a BApplication doesn't delete itself as other loopers do.
	delete application;
	return 0;
}
