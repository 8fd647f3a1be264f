package android.os;
public class Build {
    public static class VERSION {
        public static int SDK_INT = 24;  // not final: each test sets the system it plays
    }
}
