import com.vek.qortravel.MainActivity;

/**
 * One start of the platform layer's key store in a JVM of its own, as the
 * application's start is: each argument "protect:TEXT" or "unprotect:TEXT"
 * goes through the bridge's calls on MainActivity, and its answer is printed
 * on a line of its own ("= TEXT", or "null"). Console lines of the layer go
 * to standard error, where the test reads them.
 */
public final class KeyStoreProbe {
    private KeyStoreProbe() {}

    public static void main(String[] args) {
        for (String arg : args) {
            int colon = arg.indexOf(':');
            String verb = colon < 0 ? arg : arg.substring(0, colon);
            String text = colon < 0 ? "" : arg.substring(colon + 1);
            String answer = verb.equals("protect") ? MainActivity.callProtectSecret(text)
                    : verb.equals("unprotect") ? MainActivity.callUnprotectSecret(text) : null;
            System.out.println(answer == null ? "null" : "= " + answer);
        }
    }
}
