#include "VantoApplication.h"

int main(int argc, char** argv)
{
	VantoApplication* application = new VantoApplication;
	application->Run();
	delete application;
	return 0;
}
