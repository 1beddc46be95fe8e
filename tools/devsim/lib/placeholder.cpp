// The simulated devices are built here.
namespace devsim {}
