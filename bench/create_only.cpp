// img = create_only(height, width): the least any load plug-in must do,
// create an H x W x 3 double array with the host's allocator and return it.
#include <mex.h>

extern "C" void mexFunction(int, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs != 2) mexErrMsgIdAndTxt("create_only:badArguments", "create_only(height, width)");
    const mwSize dims[3] = {mwSize(mxGetScalar(prhs[0])), mwSize(mxGetScalar(prhs[1])), 3};
    plhs[0] = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
}
